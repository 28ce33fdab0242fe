// The length of a standard MIDI file's song, read from its events the way the player reads them:
// the time of the last event of its longest track (its end-of-track event included), through
// every tempo change of every track. Nothing is played; the cost is one pass over the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The song's length in seconds. False, with the reason in `fault`, for a file that no player can
// time: no MIDI header, or a time division of 0 or in SMPTE frames. A track that breaks off (a
// truncated event, a status byte where none may be) ends at its last whole event.
bool MidiSongSeconds(const std::uint8_t* data, std::size_t size, double& seconds, std::string& fault);
