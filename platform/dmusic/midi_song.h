// The length of a standard MIDI file's song, read from its events the way the player reads them:
// the time of the last event of its longest track (its end-of-track event included), through
// every tempo change of every track. Nothing is played; the cost is one pass over the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The song's length in seconds. False, with the reason in `fault`, for a file that no player can
// time: no MIDI header, or a time division of 0 or in SMPTE frames. A track that breaks off (a
// truncated event, a status byte where none may be) ends at its last whole event.
// With `song`, the file as it was read is written there: its header (format, track count,
// division) and each track that was timed, cut after its last whole event and closed by an
// end-of-track event; other chunks and bytes past the tracks are left out. The player is handed
// that copy, so that it plays just the events whose time was counted.
bool MidiSongSeconds(const std::uint8_t* data, std::size_t size, double& seconds, std::string& fault,
                     std::vector<std::uint8_t>* song = nullptr);
