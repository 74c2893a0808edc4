#pragma once
// Whether a program's window is up on an X display, asked of the X server
// itself (the start benchmark, the tests that end a display under the
// program).
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

// True once a top-level window of process pid is mapped (viewable) on the
// display. Asked of the X server directly: a poll costs well under a
// millisecond, where a tool started to wait would add its own start and
// poll interval to both rows.
inline bool WindowShown(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, std::uint32_t pid)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return false;
    const int n = xcb_query_tree_children_length(tree);
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    std::vector<xcb_get_window_attributes_cookie_t> attrs;
    std::vector<xcb_get_property_cookie_t> pids;
    for (int i = 0; i < n; ++i) {
        attrs.push_back(xcb_get_window_attributes(c, kids[i]));
        pids.push_back(xcb_get_property(c, 0, kids[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    bool shown = false;
    for (int i = 0; i < n; ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attrs[static_cast<size_t>(i)], nullptr);
        xcb_get_property_reply_t* p = xcb_get_property_reply(c, pids[static_cast<size_t>(i)], nullptr);
        if (a && p && a->map_state == XCB_MAP_STATE_VIEWABLE && xcb_get_property_value_length(p) == 4
            && *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == pid)
            shown = true;
        std::free(a);
        std::free(p);
    }
    std::free(tree);
    return shown;
}

// A connection to an X display with what WindowShown asks for; c is null
// when it cannot connect. name: ":N", or null for $DISPLAY.
struct XDisplay {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
};

inline XDisplay ConnectDisplay(const char* name)
{
    XDisplay d;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return d;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    d.root = screens.data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    if (atom) d.pidAtom = atom->atom;
    std::free(atom);
    d.c = c;
    return d;
}
