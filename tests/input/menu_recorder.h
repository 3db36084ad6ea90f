// Puts recorders in place of the menu bar's actions, so that a test sees which
// command a key or a click runs, and puts the real actions back afterwards.
#pragma once

#include <array>
#include <vector>

#include "input/menu_table.h"

class MenuRecorder {
public:
    MenuRecorder() {
        for (unsigned i = 0; i < MENU_COMMAND_COUNT; ++i) saved_[i] = menuCommands[i].action;
        install(std::make_integer_sequence<unsigned, MENU_COMMAND_COUNT>{});
        ran().clear();
    }
    ~MenuRecorder() {
        for (unsigned i = 0; i < MENU_COMMAND_COUNT; ++i) menuCommands[i].action = saved_[i];
    }
    MenuRecorder(const MenuRecorder&) = delete;
    MenuRecorder& operator=(const MenuRecorder&) = delete;

    // The indexes of the commands run so far, in order (0 for Help).
    static std::vector<unsigned>& ran() {
        static std::vector<unsigned> list;
        return list;
    }

private:
    template <unsigned I>
    static void record() {
        ran().push_back(I);
    }
    template <unsigned... I>
    static void install(std::integer_sequence<unsigned, I...>) {
        ((menuCommands[I].action = &record<I>), ...);
    }

    std::array<void (*)(), MENU_COMMAND_COUNT> saved_{};
};
