# Shared by the archive listing benchmarks (sourced, not run): the test archives, best-of-5
# timing, peak memory and the comparison with `unzip -Zv` and `7z l`.

# Writes a stored ZIP of 100,000 small members in 100 folders to $1.
make_many_zip() {
  python3 - "$1" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    for i in range(100000):
        info = zipfile.ZipInfo("dir%03d/member%06d.txt" % (i // 1000, i), (2020, 1, 2, 3, 4, 6))
        z.writestr(info, b"" if i % 2 else b"x" * (i % 17))
PY
}

# The smaller of a best-so-far $1 (empty when there is none yet) and a new figure $2.
lesser() {
  if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi
}

# Best of 5 runs of a command, in seconds.
seconds() {
  best=
  for _ in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(lesser "$best" "$(echo "$end - $start" | bc -l)")
  done
  echo "$best"
}

# Times `unzip -Zv` and `7z l` on the ZIP $2 and prints each beside our time $1, as a ratio
# labelled $3 ("ours/theirs").
compare_with_listers() {
  ours=$1 archive=$2 label=$3
  for tool in "unzip -Zv" "7z l"; do
    if command -v "${tool%% *}" >/dev/null 2>&1; then
      theirs=$(seconds $tool "$archive")
      printf '%-20s %8.3f s   %s = %.3f\n' "$tool" "$theirs" "$label" "$(echo "$ours / $theirs" | bc -l)"
    else
      echo "$tool: not installed"
    fi
  done
}

# Writes a 7z of 100,100 small members in 100 folders to $1 (7z's default method, its header
# packed as 7z packs it).
make_many_7z() {
  tree=$(mktemp -d)
  python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(100100):
    folder = os.path.join(root, "dir%03d" % (i // 1001))
    if i % 1001 == 0:
        os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "member%06d.txt" % i), "wb") as f:
        f.write(b"" if i % 2 else b"x" * (i % 17))
    os.utime(os.path.join(folder, "member%06d.txt" % i), (1577934246, 1577934246))
PY
  (cd "$tree" && 7z a -bd "$1" . >/dev/null)
  rm -rf "$tree"
}

# Runs a command with its output discarded; prints its time in seconds and its peak memory in
# KiB, as "seconds kib".
time_and_peak() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.3f %d" % (time.monotonic() - start, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
PY
}
