#pragma once

// The desktop web-view layer: one or more windows from configuration, each showing a page served
// from the compiled-in asset table through the private scheme "app://localhost/", a bridge between
// the page and the program's command dispatcher, events to the page, window operations posted to
// the main thread, the per-user data directory and a task runtime. This interface holds no toolkit
// type; the WebKitGTK backend lives in shell/gtk/.
//
// Page-side interface (injected at document start into the application's own pages only, as the
// frozen global `window.__THORNVALE__`):
//
//   invoke(command: string, args?: object) -> Promise<any>
//     Calls an application command with a JSON argument object (default {}). Resolves with the
//     command's JSON answer (null when it has nothing to return); rejects with a plain string:
//     the command's error text, "command <name> not found" for a name the program does not know,
//     or the shell's argument error ("command <name>: missing argument <key>",
//     "command <name>: argument <key> must be a string", ...).
//
//   listen(event: string, handler: (e: {event, id, payload}) => void) -> Promise<unlisten>
//     Registers a handler for a named event (e.g. "thornvale://progress"); `payload` is the
//     event's JSON value. Resolves once the shell knows the listener, with a function that removes
//     it again and returns a Promise settled when the shell has forgotten it. Listeners end with
//     the page (a reload forgets them).
//
//   deliver(...) and answer(...) are the shell's own entry points for events and answers, which
//   reach the page as evaluated script; pages do not call them. An answer that comes once the
//   window shows another document is dropped.
//
// Only application commands and the shell commands of the window's grant (listen and unlisten)
// are reachable; a page outside the application scheme cannot use the bridge at all.
//
// Setting THORNVALE_SHELL_TRACE=1 in the environment writes each page load, invocation and answer
// to standard error (used by the end-to-end tests to follow the page).

#include "shell/app.hpp"           // IWYU pragma: export
#include "shell/app_handle.hpp"    // IWYU pragma: export
#include "shell/asset_table.hpp"   // IWYU pragma: export
#include "shell/context.hpp"       // IWYU pragma: export
#include "shell/grant.hpp"         // IWYU pragma: export
#include "shell/invocation.hpp"    // IWYU pragma: export
#include "shell/runtime.hpp"       // IWYU pragma: export
#include "shell/semver.hpp"        // IWYU pragma: export
#include "shell/shell_config.hpp"  // IWYU pragma: export
