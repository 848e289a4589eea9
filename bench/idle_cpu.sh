#!/usr/bin/env bash
# Processor time of the game while it sits on one screen, from /proc, on a virtual X display:
#
#     bench/idle_cpu.sh PROGRAM DEMO_DIR SCREEN [SECONDS]
#
# SCREEN: menu, map (campaign map), mission (the first demo mission), lobby (the network lobby of
# a hosted game). The screens are reached by clicking through the demo data (written by mkdemo
# into DEMO_DIR) at a 1280 x 960 display, where the game shows its pictures at twice their size;
# the pointer then rests inside the picture. Prints the share of one core over SECONDS (20) and the
# high-water mark of the resident memory. Needs Xvfb and xdotool.
set -u
prog=$(realpath "$1") data=$2 screen=$3 secs=${4:-20}
disp=:$((150 + RANDOM % 50))
Xvfb "$disp" -screen 0 1280x960x24 -nolisten tcp >/dev/null 2>&1 & xv=$!
sleep 1
cd "$data" || exit 1
DISPLAY=$disp setsid "$prog" >/dev/null 2>&1 & pid=$!
x() { DISPLAY=$disp xdotool "$@"; }
click() { x mousemove "$1" "$2" click 1; }
sleep 12   # the maker's and the game's pictures, then the main menu
case $screen in
  menu) ;;
  map) click 900 368; sleep 3; click 1212 908; sleep 3 ;;
  mission) click 900 368; sleep 3; click 1212 908; sleep 3; click 338 690; sleep 1; click 866 888; sleep 3
           click 1212 908; sleep 6 ;;
  lobby) click 900 527; sleep 3; click 684 360; sleep 2; x type Test; sleep 0.5; click 640 318; sleep 0.5
         click 555 860; sleep 3; click 360 228; sleep 0.3; click 924 228; sleep 0.3; click 1115 492; sleep 3 ;;
  *) echo "unknown screen $screen"; kill -- -$pid; kill $xv; exit 2 ;;
esac
x mousemove 480 400
sleep 3
t0=$(awk '{print $14+$15}' /proc/$pid/stat); s0=$(date +%s.%N)
sleep "$secs"
t1=$(awk '{print $14+$15}' /proc/$pid/stat); s1=$(date +%s.%N)
hwm=$(awk '/VmHWM/{print $2}' /proc/$pid/status)
python3 -c "print('$screen: %.2f%% of a core over %.1f s, high-water mark %s kB' % (100.0*($t1-$t0)/$(getconf CLK_TCK)/($s1-$s0), $s1-$s0, '$hwm'))"
kill -- -$pid 2>/dev/null; wait $pid 2>/dev/null
kill $xv; wait $xv 2>/dev/null
