# The audio mixer through the kernel, no --simulate, on every variant with a Linux path: face N
# (N from 0 to 6) is variant N, face 7 the audio module that variant 3 carries on the bus. Their
# cables are out at first; each variant is plugged in, driven and pulled in turn.
. "$SOURCE/scripts/vm/lib.sh"
cli="$BUILD/apps/tonebox-cli/tonebox-cli"
module=$SHARED/sim7

for type in 0 1 2 3 4 5 6; do
  dir=$SHARED/sim$type
  case $type in
    2 | 6) node=/dev/hidraw0 ;;
    *) node=/dev/video0 ;;
  esac
  [ $type -eq 3 ] && cable plug "$module"
  cable plug "$dir"
  if ! wait_node $node; then
    fail "variant $type enumerates"
    cable unplug "$dir"
    continue
  fi
  run status-$type "$cli" status
  if [ $status -eq 0 ] && grep -q "^Device type:  $type " "$out"; then
    pass "variant $type: status"
  else fail "variant $type: status (status $status)" "$out"; fi
  if [ $type -ne 4 ]; then
    run set-$type "$cli" set earphone 17
    run mute-$type "$cli" mute mic on
    run get-$type "$cli" status
    if grep -q "^Earphone: *volume 17" "$out" && grep -q "^Microphone: .*muted" "$out"; then
      pass "variant $type: set and mute"
    else fail "variant $type: set and mute" "$log_dir/set-$type.out" "$log_dir/mute-$type.out" "$out"; fi
  fi
  cable unplug "$dir"
  [ $type -eq 3 ] && cable unplug "$module"
  wait_node ! $node || fail "variant $type leaves"
done

# The window, under the offscreen platform, started before variant 1 is plugged in.
if window_through_plug tonebox-window "$SHARED/sim1" "$BUILD/apps/tonebox/tonebox"; then
  pass "the tonebox window finds the device plugged in after it started"
else fail "the tonebox window finds the device plugged in after it started" \
  "$log_dir/tonebox-window.out"; fi
finish
