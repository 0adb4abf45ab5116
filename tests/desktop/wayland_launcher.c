// SPDX-License-Identifier: GPL-3.0-or-later
// A launcher as the desktop's own are, for the desktop tests: a Wayland window that, once it
// has the keyboard focus, starts a program the way a dock or an application menu does, with an
// xdg-activation token the compositor minted for its focused surface and the serial of the
// focus's input event.
//
//   qb-wayland-launcher [--startup-id] APP_ID -- PROGRAM [ARGUMENT...]
//
// It prints "shown" once its window has content, "focus in" when the compositor gives its window
// the keyboard focus and "focus out" when it takes it away. Then SIGUSR1 starts PROGRAM with
// XDG_ACTIVATION_TOKEN set to a fresh token for APP_ID ("token TOKEN" is printed first), and with
// --startup-id DESKTOP_STARTUP_ID set to the same token, as GNOME Shell's launchers do for X11
// programs; SIGUSR2 starts it without a token. "exit CODE" follows when the started program ends.
// A token is asked for with the serial of the last focus or key press, so a start asked for
// after a "focus in" is one the compositor grants. The launcher runs until it is stopped. Without
// xdg_activation_v1 in the compositor it prints "no xdg_activation_v1" and exits with 3.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

enum { window_width = 320, window_height = 200 };

struct launcher {
    struct wl_display* display;
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct wl_seat* seat;
    struct wl_keyboard* keyboard;
    struct xdg_wm_base* wm_base;
    struct xdg_activation_v1* activation;
    struct wl_surface* surface;
    struct xdg_surface* xdg_surface;
    struct xdg_toplevel* toplevel;
    struct wl_buffer* buffer;
    const char* app_id;
    char** command;
    int startup_id;
    // The serial of the last input event our surface had: the keyboard's enter, or a key press.
    uint32_t input_serial;
    int focused;
    int configured;
    int closed;
    pid_t child;
};

static void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    putchar('\n');
    fflush(stdout);
}

// ---- the window's one buffer: a plain colour, so the compositor has something to show ----

static struct wl_buffer* make_buffer(struct wl_shm* shm) {
    const int stride = window_width * 4;
    const int size = stride * window_height;
    const int fd = memfd_create("qb-launcher", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        return NULL;
    }
    uint32_t* pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return NULL;
    }
    for (int i = 0; i < window_width * window_height; ++i) {
        pixels[i] = 0xff3465a4;
    }
    munmap(pixels, (size_t)size);
    struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, window_width, window_height,
                                                         stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// ---- the keyboard: focus and the serials a token request names ----

static void keyboard_keymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd,
                            uint32_t size) {
    (void)data, (void)keyboard, (void)format, (void)size;
    close(fd);
}

static void keyboard_enter(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                           struct wl_surface* surface, struct wl_array* keys) {
    (void)keyboard, (void)keys;
    struct launcher* self = data;
    if (surface == self->surface) {
        self->input_serial = serial;
        self->focused = 1;
        say("focus in");
    }
}

static void keyboard_leave(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                           struct wl_surface* surface) {
    (void)keyboard, (void)serial;
    struct launcher* self = data;
    if (surface == self->surface && self->focused) {
        self->focused = 0;
        say("focus out");
    }
}

static void keyboard_key(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time,
                         uint32_t key, uint32_t state) {
    (void)keyboard, (void)time, (void)key;
    struct launcher* self = data;
    // A press is what starts a program; a release (of keys pressed in another window before
    // the focus came here, say) is no user action a compositor grants a token for.
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        self->input_serial = serial;
    }
}

static void keyboard_modifiers(void* data, struct wl_keyboard* keyboard, uint32_t serial,
                               uint32_t depressed, uint32_t latched, uint32_t locked,
                               uint32_t group) {
    (void)data, (void)keyboard, (void)serial, (void)depressed, (void)latched, (void)locked,
        (void)group;
}

static void keyboard_repeat_info(void* data, struct wl_keyboard* keyboard, int32_t rate,
                                 int32_t delay) {
    (void)data, (void)keyboard, (void)rate, (void)delay;
}

static const struct wl_keyboard_listener keyboard_listener = {
    .keymap = keyboard_keymap,
    .enter = keyboard_enter,
    .leave = keyboard_leave,
    .key = keyboard_key,
    .modifiers = keyboard_modifiers,
    .repeat_info = keyboard_repeat_info,
};

static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
    struct launcher* self = data;
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self->keyboard == NULL) {
        self->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard, &keyboard_listener, self);
    }
}

static void seat_name(void* data, struct wl_seat* seat, const char* name) {
    (void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener seat_listener = {.capabilities = seat_capabilities,
                                                      .name = seat_name};

// ---- the toplevel ----

static void wm_base_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(wm_base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {.ping = wm_base_ping};

static void xdg_surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
    struct launcher* self = data;
    xdg_surface_ack_configure(xdg_surface, serial);
    if (!self->configured) {
        self->configured = 1;
        wl_surface_attach(self->surface, self->buffer, 0, 0);
        wl_surface_damage(self->surface, 0, 0, window_width, window_height);
        wl_surface_commit(self->surface);
        say("shown");
        return;
    }
    wl_surface_commit(self->surface);
}

static const struct xdg_surface_listener xdg_surface_listener = {.configure =
                                                                     xdg_surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width,
                               int32_t height, struct wl_array* states) {
    (void)data, (void)toplevel, (void)width, (void)height, (void)states;
}

static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
    (void)toplevel;
    struct launcher* self = data;
    self->closed = 1;
}

static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void registry_global(void* data, struct wl_registry* registry, uint32_t name,
                            const char* interface, uint32_t version) {
    struct launcher* self = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        self->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        self->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && self->seat == NULL) {
        self->seat =
            wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5);
        wl_seat_add_listener(self->seat, &seat_listener, self);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        self->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(self->wm_base, &wm_base_listener, self);
    } else if (strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        self->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
    }
}

static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {
    .global = registry_global, .global_remove = registry_global_remove};

// ---- tokens and starts ----

struct token_request {
    char* token;
};

static void token_done(void* data, struct xdg_activation_token_v1* token, const char* text) {
    (void)token;
    struct token_request* request = data;
    request->token = strdup(text);
}

static const struct xdg_activation_token_v1_listener token_listener = {.done = token_done};

// A token for our focused surface, as a launcher asks for one when the user starts a program
// from it; NULL when the connection fails meanwhile.
static char* mint_token(struct launcher* self) {
    struct token_request request = {NULL};
    struct xdg_activation_token_v1* token =
        xdg_activation_v1_get_activation_token(self->activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &request);
    xdg_activation_token_v1_set_serial(token, self->input_serial, self->seat);
    xdg_activation_token_v1_set_surface(token, self->surface);
    xdg_activation_token_v1_set_app_id(token, self->app_id);
    xdg_activation_token_v1_commit(token);
    while (request.token == NULL) {
        if (wl_display_dispatch(self->display) < 0) {
            break;
        }
    }
    xdg_activation_token_v1_destroy(token);
    return request.token;
}

static void start(struct launcher* self, int with_token) {
    if (self->child > 0) {
        say("busy");
        return;
    }
    char* token = NULL;
    if (with_token) {
        token = mint_token(self);
        if (token == NULL) {
            say("no token");
            return;
        }
        say("token %s", token);
    }
    const pid_t child = fork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, NULL);
        unsetenv("DESKTOP_STARTUP_ID");
        if (token != NULL) {
            setenv("XDG_ACTIVATION_TOKEN", token, 1);
            if (self->startup_id) {
                setenv("DESKTOP_STARTUP_ID", token, 1);
            }
        } else {
            unsetenv("XDG_ACTIVATION_TOKEN");
        }
        execvp(self->command[0], self->command);
        _exit(127);
    }
    free(token);
    if (child < 0) {
        say("cannot start: %s", strerror(errno));
        return;
    }
    self->child = child;
    say("started %d", (int)child);
}

static void reap(struct launcher* self) {
    int status = 0;
    while (self->child > 0 && waitpid(self->child, &status, WNOHANG) == self->child) {
        self->child = 0;
        say("exit %d", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

int main(int argc, char** argv) {
    struct launcher self = {0};
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "--startup-id") == 0) {
        self.startup_id = 1;
        first = 2;
    }
    if (argc < first + 3 || strcmp(argv[first + 1], "--") != 0) {
        fprintf(stderr,
                "usage: qb-wayland-launcher [--startup-id] APP_ID -- PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    self.app_id = argv[first];
    self.command = argv + first + 2;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    sigaddset(&signals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &signals, NULL);
    const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);

    self.display = wl_display_connect(NULL);
    if (self.display == NULL || signal_fd < 0) {
        fprintf(stderr, "qb-wayland-launcher: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(self.display);
    wl_registry_add_listener(registry, &registry_listener, &self);
    wl_display_roundtrip(self.display);
    // The seat's capabilities, and so the keyboard, before the window: a compositor need not
    // tell a keyboard made after the focus came of that focus.
    wl_display_roundtrip(self.display);
    if (self.compositor == NULL || self.shm == NULL || self.seat == NULL || self.wm_base == NULL) {
        fprintf(stderr, "qb-wayland-launcher: the compositor lacks a core interface\n");
        return 1;
    }
    if (self.activation == NULL) {
        say("no xdg_activation_v1");
        return 3;
    }
    if (self.keyboard == NULL) {
        // A seat without a keyboard (a headless compositor before any input device came)
        // gives no window the keyboard focus: the window comes once there is one.
        say("no keyboard yet");
        while (self.keyboard == NULL && wl_display_dispatch(self.display) >= 0) {
        }
    }
    self.buffer = make_buffer(self.shm);
    if (self.buffer == NULL) {
        fprintf(stderr, "qb-wayland-launcher: no buffer: %s\n", strerror(errno));
        return 1;
    }
    self.surface = wl_compositor_create_surface(self.compositor);
    self.xdg_surface = xdg_wm_base_get_xdg_surface(self.wm_base, self.surface);
    xdg_surface_add_listener(self.xdg_surface, &xdg_surface_listener, &self);
    self.toplevel = xdg_surface_get_toplevel(self.xdg_surface);
    xdg_toplevel_add_listener(self.toplevel, &toplevel_listener, &self);
    xdg_toplevel_set_title(self.toplevel, "Launcher");
    xdg_toplevel_set_app_id(self.toplevel, "qb-launcher");
    wl_surface_commit(self.surface);

    while (!self.closed) {
        while (wl_display_prepare_read(self.display) != 0) {
            wl_display_dispatch_pending(self.display);
        }
        wl_display_flush(self.display);
        struct pollfd fds[2] = {{wl_display_get_fd(self.display), POLLIN, 0},
                                {signal_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(self.display);
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(self.display) < 0) {
                break;
            }
        } else {
            wl_display_cancel_read(self.display);
        }
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) {
            break;
        }
        if (wl_display_dispatch_pending(self.display) < 0) {
            break;
        }
        struct signalfd_siginfo info;
        while (read(signal_fd, &info, sizeof info) == (ssize_t)sizeof info) {
            if (info.ssi_signo == SIGUSR1 || info.ssi_signo == SIGUSR2) {
                start(&self, info.ssi_signo == SIGUSR1);
            }
        }
        reap(&self);
    }
    say("disconnected");
    return self.closed ? 0 : 1;
}
