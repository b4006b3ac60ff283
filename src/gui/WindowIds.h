#pragma once
// Window ids shared by all object windows; each window class adds its own
// beside its declaration. Commands travel up the parent chain to the first
// window whose event table binds the id.

namespace Tessera {

enum WindowId : int {
    ID_COLLAPSE_BUTTON = 1,         // the "-" button of every titled panel
    ID_TITLE_NAME_FIELD = 2,        // the name field in the title line of a panel
    ID_FIELD_CONTROL = 3,           // the control inside every field
    ID_REFPAR_FIELD = 4,            // field id of every parameter field
    ID_REFPAR_REFINED_CHECKBOX = 5, // the refined check box of a parameter field
    ID_REFPAR_SET_LIMITS = 6,       // the limits menu of a parameter field
    ID_REFPAR_REMOVE_LIMITS = 7,
    ID_MENUBAR_FIRST_BUTTON = 10,   // + n: the button of menu n of a menu bar (10 to 18 handled)
    ID_REFRESH_REQUEST = 26,        // the posted refresh request (an update-UI event)
    ID_MENU_SAVE_XML = 28,          // saving and loading one object as XML
    ID_MENU_LOAD_XML = 29,
    ID_MENU_FIX_ALL = 31,           // "Fix all", "Unfix all", "Randomize Configuration"
    ID_MENU_UNFIX_ALL = 32,
    ID_MENU_RANDOMIZE = 33,
    ID_GLCANVAS_UPDATE = 58,        // the 3-D view's pop-up menu
    ID_GLCANVAS_CHANGE_LIMITS = 59,
    ID_GRAPH_REDRAW_REQUEST = 107,  // the plot's posted redraw request
    ID_MENU_OPTIMIZE = 110,         // the "Optimize" menu of an optimization window
    ID_MENU_ADD_OPTIMIZED_OBJECT = 111,
    ID_MENU_ADD_COST_FUNCTION = 112,
    ID_MENU_RUN_OPTIMIZATION = 113,
    ID_MENU_STOP_OPTIMIZATION = 114,
};

} // namespace Tessera
