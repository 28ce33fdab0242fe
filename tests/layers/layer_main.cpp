// Links one library whole (every object in it) with only the layers below it: a call from that
// library into a higher layer is an undefined symbol, and the build fails.
int main() { return 0; }
