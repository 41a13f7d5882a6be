# Figures through the kernel: exchanges per second (face 0 the updater's device, face 1 the
# variant with the product's audio unit), and a full update's time.
. "$SOURCE/scripts/vm/lib.sh"
cli="$BUILD/apps/burnbox-cli/burnbox-cli"
images=$SHARED/images
"$BUILD/apps/make-sim-images/make-sim-images" "$images" >/dev/null
wait_node /dev/hidraw0 && wait_node /dev/video0 || { fail "the devices enumerate"; finish; }
"$BUILD/bench/kernel_exchange_bench" --kernel --count "${1:-1000}" || failed=1
start=$(date +%s.%N)
run update "$cli" --dir "$images" --yes update
end=$(date +%s.%N)
if [ $status -eq 0 ]; then
  echo "a full update through the kernel: $(awk "BEGIN { printf \"%.1f\", $end - $start }") s"
else fail "the update (status $status)" "$out"; fi
finish
