#pragma once
// Choosing, refusing, backing up and closing the input, new-input, output and
// batch files, and the status texts that report how far the user has got.

namespace orvalis {

struct State;
class Shell;

// "Close all": the run driver also calls it after every run and batch site.
void Close1Click(State& s, Shell& shell);

}  // namespace orvalis
