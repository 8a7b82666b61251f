#!/usr/bin/env bash
# Refreshes the committed icon SVGs from the pinned Fluent UI System Icons package (MIT, see
# LICENSE beside this script). The SVGs are committed, so a build never needs the network; run this
# only to change the version or the list below, which must match the table in vexo_icon.cpp.
set -euo pipefail
VERSION=1.1.343
HERE="$(cd "$(dirname "$0")" && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
(cd "$WORK" && npm pack --silent "@fluentui/svg-icons@$VERSION" >/dev/null && tar xzf fluentui-svg-icons-*.tgz)
while read -r name; do
    cp "$WORK/package/icons/${name}.svg" "$HERE/${name}.svg"
done <<'LIST'
dismiss_20_regular
arrow_clockwise_20_regular
navigation_20_regular
sign_out_20_regular
presence_offline_20_regular
presence_available_20_regular
edit_20_regular
drink_coffee_20_regular
presence_dnd_20_regular
prohibited_20_regular
circle_20_filled
presence_blocked_20_regular
people_call_20_regular
call_forward_20_regular
call_inbound_20_regular
globe_20_regular
arrow_download_20_regular
more_horizontal_20_regular
copy_20_regular
call_20_regular
call_20_filled
chevron_down_20_regular
chevron_up_20_regular
chevron_left_20_regular
chevron_right_20_regular
calendar_ltr_20_regular
search_20_regular
arrow_left_20_regular
play_20_regular
pause_20_regular
stop_20_regular
alert_20_regular
delete_20_regular
info_20_regular
warning_20_regular
error_circle_20_regular
checkmark_20_regular
call_end_20_regular
dialpad_20_regular
backspace_20_regular
mic_20_regular
mic_off_20_regular
alert_urgent_20_regular
call_transfer_20_regular
phone_desktop_20_regular
timer_20_regular
person_20_regular
lock_closed_20_regular
eye_20_regular
eye_off_20_regular
settings_20_regular
document_20_regular
star_20_regular
history_20_regular
task_list_ltr_20_regular
data_bar_vertical_20_regular
re_order_dots_vertical_20_regular
arrow_sort_20_regular
call_outbound_20_regular
people_team_20_regular
task_list_square_ltr_20_regular
organization_20_regular
gauge_20_regular
calendar_clock_20_regular
add_20_regular
LIST
