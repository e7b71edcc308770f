#include "data/file_selection.h"

#include "core/shell.h"
#include "core/state.h"

namespace orvalis {

namespace {

// A refused new-file name must not survive a close; an accepted one does.
void forgetRefusedInputName(State& s) {
  if (!s.DATA_NEW && !s.IFILE.empty()) s.IFILE.clear();
}

void resetFlags(State& s, Shell& shell) {
  s.ABSTEMPDATA = s.PRECIPDATA = s.RADDATA = s.RHDATA = 0;
  for (FlagBox box : {FlagBox::AbsTemp, FlagBox::Precip, FlagBox::Rad, FlagBox::RH}) shell.setFlagBox(box, false);
  shell.clearCloudSelection();  // CLOUD keeps its value
}

}  // namespace

void Close1Click(State& s, Shell& shell) {
  forgetRefusedInputName(s);
  s.OUTFILE.close();  // OFILE stays: the review copy still needs it
  shell.clearFileEdits(true, true, true);
  shell.clearEntryFields();
  resetFlags(s, shell);
  if (!s.BATCH_MODE) {
    shell.setStatus1("Choose new input and output files before proceeding.");
    shell.setStatus2(0, "Input file closed.");
    shell.setStatus2(1, "Output file closed.");
    shell.setStatus2(2, "Import or provide site data.");
  }
}

}  // namespace orvalis
