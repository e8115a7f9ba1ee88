#!/usr/bin/env bash
# The shell makes no script object of its own and keeps none of the web engine's: an answer reaches
# the page as evaluated script. A script machine of ours alive when the engine tears its own down at
# an idle release can end the process, about once an hour of play, which no run of a few minutes
# shows; so the rule is held here, on the built binaries: of JavaScriptCore they may only read a
# value the engine lends as text, and they take no reply object that would keep one.
#
#   no_script_objects.sh <binary or static library>...
set -euo pipefail

status=0
for binary in "$@"; do
  if [[ $binary == *.a ]]; then
    imports=$(nm --undefined-only "$binary")
  else
    imports=$(nm -D --undefined-only "$binary")
  fi
  names=$(awk 'NF { sub(/@.*/, "", $NF); print $NF }' <<<"$imports" | sort -u)
  # A binary that does not show the bridge's own imports was not read right: the test proves nothing.
  for needed in webkit_web_view_evaluate_javascript webkit_user_content_manager_register_script_message_handler; do
    if ! grep -qx "$needed" <<<"$names"; then
      echo "$binary: does not import $needed; is it the program that carries the shell?" >&2
      status=1
    fi
  done
  forbidden=$(grep -E '^(jsc_|JS[A-Z]|webkit_script_message_reply_|webkit_javascript_result_ref$|webkit_user_content_manager_register_script_message_handler_with_reply$)' <<<"$names" |
    grep -vx 'jsc_value_to_string' || true)
  if [[ -n $forbidden ]]; then
    echo "$binary: makes or keeps script objects through:" >&2
    echo "$forbidden" | sed 's/^/  /' >&2
    status=1
  fi
done
exit "$status"
