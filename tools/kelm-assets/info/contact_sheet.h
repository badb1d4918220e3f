#pragma once
// kelm-assets contact-sheet OUT.png --times LIST --frames DIR [--columns N]:
// lays the frames captured in every schedule entry (DIR/entry_NN.png, as
// scripts/contact-sheet.sh captures them) out in a grid, each entry's number,
// name, capture time and range written under its tile.
namespace kelm::assets {

int contactSheetMain(int argc, char** argv);

}  // namespace kelm::assets
