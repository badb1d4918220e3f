#pragma once
// The names of the editor's states and of what its buttons and rows do.
namespace kelm {

// What the mouse is dragging while a button is held.
enum class DragState {
    None,
    KeyTime,    // one key follows the mouse in time
    KeyValue,   // the selected keys follow the mouse in value
    KeyBlock,   // Alt: the selected keys move in time together
    BoxSelect,  // over empty space in the handle band: the keys inside are selected
    ValuePan,   // on the value axis: the value view moves with the mouse
};

// The segment buttons: four shapes, then seven endpoints, in the codes'
// order (a shape button's id is its shape code less 1, an endpoints
// button's its code plus 3).
enum class SegmentButton {
    Linear = 0,
    Smoothstep = 1,
    Exponential = 2,
    Minexponential = 3,
    ValVal = 4,
    ValZero = 5,
    ValOne = 6,
    ZeroVal = 7,
    OneVal = 8,
    OneOne = 9,
    ZeroZero = 10,
};

enum class TransportButton { Play = 0, Pause = 1, Record = 2 };

// The workspace panel's rows (separators are -1).
enum class WorkspaceRow { Save = 0, Undo = 1, Reset = 2, Help = 3, Restore = 4 };

constexpr int idOf(SegmentButton b) { return static_cast<int>(b); }
constexpr int idOf(TransportButton b) { return static_cast<int>(b); }
constexpr int idOf(WorkspaceRow r) { return static_cast<int>(r); }

}  // namespace kelm
