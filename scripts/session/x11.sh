# Sourced by scripts/test-session.sh: an Xvfb display with icewm, trayer as the system tray and
# dunst for notifications. Appends what it starts to pids; session_dir is the session's folder.

# X display with a window manager (icewm starts headless quickly and grabs no keys we use).
# CORVANE_TEST_SCREEN_SIZE gives the screen's size (default 1920x1080), e.g. 3840x2160 for a
# display at twice the density.
for display_number in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ] || break
done
export DISPLAY=":$display_number"
Xvfb "$DISPLAY" -screen 0 "${CORVANE_TEST_SCREEN_SIZE:-1920x1080}x24" -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
# Its own tray is off: trayer is the tray, a client apart from the window manager.
mkdir -p "$session_dir/icewm"
echo "TaskBarEnableSystemTray=0" >"$session_dir/icewm/preferences"
ICEWM_PRIVCFG="$session_dir/icewm" icewm >"$session_dir/icewm.log" 2>&1 &
pids+=($!)
# A system tray for the tray icon (Xvfb has none of its own) and a notification server.
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 24 >"$session_dir/trayer.log" 2>&1 &
pids+=($!)
# Notifications at the bottom right, above the task bar, as some desktops place them: at the top
# right they would lie over the tray window, and a click meant for the window would close them.
printf '[global]\norigin = bottom-right\noffset = 10x40\n' >"$session_dir/dunstrc"
dunst -config "$session_dir/dunstrc" >"$session_dir/dunst.log" 2>&1 &
pids+=($!)
