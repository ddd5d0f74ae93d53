// Code that is handed the screen's cells, as the text layer's Sync is, with
// writes planted in it. cmake/check_cell_writer.cmake compiles it once per
// PLANT: as a room below the model sees the cells (ScreenTextGrid, from
// base/) every planted write must fail to compile; as the model's own type
// (ScreenCells) the writer calls must compile, so the failures are the
// type's doing and not a misspelt call.
#include "base/screen_text_grid.h"

#if defined(AS_MODEL)
#include "model/screen_cells.h"
using Cells = vex::ScreenCells;
#else
using Cells = vex::ScreenTextGrid;
#endif

vex::CellAttr PaintCells(Cells& cells) {
    const vex::CellAttr red = vex::MakeGlyphAttr(9, 1, 0);
#if PLANT == 1
    cells.Put(1, 1, 'x', red);
#elif PLANT == 2
    cells.Erase(1, 1, vex::kScreenCols, red);
#elif PLANT == 3
    cells.Scroll(1, 1, vex::kScreenCols, vex::kScreenRows, 1, red);
#elif PLANT == 4
    cells.Looks(1)[0] = red;
#elif PLANT == 5
    cells.looks_[0][0] = red;
#endif
    return cells.Look(1, 1) == red ? red : cells.Looks(2)[0];
}
