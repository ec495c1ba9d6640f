// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
// A user's keyboard and mouse on KWin's Wayland session, for the end-to-end tests: events go in
// through KWin's fake-input protocol, so they take the compositor's own input path, as a real
// device's do, and reach whatever KWin gives the focus (X clients under Xwayland too).
//
// Requests, one a line on standard input; each answered, once the compositor has taken it,
// with one JSON line on standard output ({"done": verb} or {"error": why}):
//   key CODES                  CODES: Linux key codes joined by '+', pressed in order and
//                              released in reverse (29+30 is ctrl+a)
//   type GAP_MS CODES...       each in turn, one every GAP_MS on this program's own clock,
//                              so that a busy test cannot bunch them up
//   move X Y                   the pointer to X, Y on the screen
//   button CODE press|release  a mouse button (a Linux button code: 272 is the left one)
// It says {"ready": true} first, once KWin has let it in.
#include <fake-input-client-protocol.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t wanted_version = 4; // keyboard_key came in version 4
constexpr uint32_t pressed = 1, released = 0;

struct Globals {
    org_kde_kwin_fake_input *input = nullptr;
};

void on_global(void *data, wl_registry *registry, uint32_t name, const char *interface,
               uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || version < 4)
        return;
    static_cast<Globals *>(data)->input = static_cast<org_kde_kwin_fake_input *>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, wanted_version));
}

void on_global_remove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

void say(const std::string &json)
{
    std::cout << json << '\n' << std::flush;
}

std::vector<uint32_t> parse_codes(const std::string &word)
{
    std::vector<uint32_t> codes;
    std::istringstream in(word);
    std::string code;
    while (std::getline(in, code, '+'))
        codes.push_back(static_cast<uint32_t>(std::stoul(code)));
    return codes;
}

void press_and_release(org_kde_kwin_fake_input *input, const std::vector<uint32_t> &codes)
{
    for (uint32_t code : codes)
        org_kde_kwin_fake_input_keyboard_key(input, code, pressed);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        org_kde_kwin_fake_input_keyboard_key(input, *code, released);
}

void sleep_until(const timespec &start, long long offset_ns)
{
    long long ns = start.tv_nsec + offset_ns;
    timespec at{start.tv_sec + static_cast<time_t>(ns / 1'000'000'000),
                static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// Carries out one request; false where it makes no sense.
bool serve(wl_display *display, org_kde_kwin_fake_input *input, const std::string &line,
           std::string &verb)
{
    std::istringstream in(line);
    in >> verb;
    if (verb == "key") {
        std::string codes;
        if (!(in >> codes))
            return false;
        press_and_release(input, parse_codes(codes));
    } else if (verb == "type") {
        long long gap_ms = 0;
        if (!(in >> gap_ms))
            return false;
        std::vector<std::vector<uint32_t>> keys;
        for (std::string codes; in >> codes;)
            keys.push_back(parse_codes(codes));
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (size_t i = 0; i < keys.size(); ++i) {
            sleep_until(start, static_cast<long long>(i) * gap_ms * 1'000'000);
            press_and_release(input, keys[i]);
            wl_display_flush(display);
        }
    } else if (verb == "move") {
        int x = 0, y = 0;
        if (!(in >> x >> y))
            return false;
        org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x),
                                                        wl_fixed_from_int(y));
    } else if (verb == "button") {
        uint32_t code = 0;
        std::string state;
        if (!(in >> code >> state) || (state != "press" && state != "release"))
            return false;
        org_kde_kwin_fake_input_button(input, code, state == "press" ? pressed : released);
    } else {
        return false;
    }
    // Answered only once KWin has read the events.
    return wl_display_roundtrip(display) >= 0;
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (display == nullptr) {
        say(R"({"error": "no Wayland display"})");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display);
    if (globals.input == nullptr) {
        // KWin offers it to the clients it trusts (all, with its permission checks off).
        say(R"({"error": "the compositor offers no org_kde_kwin_fake_input of version 4"})");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.input, "Ticora's tests",
                                         "a test's user at the keyboard and mouse");
    if (wl_display_roundtrip(display) < 0) {
        say(R"({"error": "the compositor closed the connection"})");
        return 1;
    }
    say(R"({"ready": true})");
    for (std::string line; std::getline(std::cin, line);) {
        std::string verb;
        bool done = false;
        try {
            done = serve(display, globals.input, line, verb);
        } catch (const std::exception &) { // a code that is not a number
        }
        if (done)
            say(R"({"done": ")" + verb + R"("})");
        else if (wl_display_get_error(display) != 0)
            return 1;
        else
            say(R"({"error": "not a request"})");
    }
    org_kde_kwin_fake_input_destroy(globals.input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
