#pragma once
#include <iosfwd>

#include "host/cli/PlaceCommand.h"
#include "room/RoomSearch.h"

namespace muravel::host {

// The subwoofers of `muravel place --subs N`: the candidates, the band and
// the filters checked before any work (RoomSettingError naming the option
// or the limit), then, for the best placement of the pair, every combination
// of positions with its gains, delays and polarities chosen, as a table or a
// CSV, with the command lines of `muravel room` that draw the best.

inline constexpr double kDefaultSubHeight_m = 0.3;

// The subwoofer search the options ask for in the setup's room (its grid
// settled: unit, --min-wall, --step, the seats); `room` is the room as given,
// with its filters.
PlaceSubs placeSubsOf(const PlaceCommandOptions& options, const room::RoomSetup& room, const PlaceSetup& setup);

// Refuses (RoomSettingError) a table of the positions' sums beyond
// room::kMostTerms at the setup's order, once it is settled.
void checkSubTerms(const PlaceSetup& setup);

// Searches the subwoofers for the placement and writes the table (or, with
// --csv, the rows) to out or the CSV file; std::bad_alloc and other failures
// are thrown for the caller to report.
void runPlaceSubs(const PlaceCommandOptions& options, const PlaceSetup& setup, const room::ScoredPlacement& best,
                  std::ostream& out, std::ostream& err, bool progressOnErr, unsigned jobs, size_t top, bool topGiven);

} // namespace muravel::host
