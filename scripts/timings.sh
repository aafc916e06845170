#!/usr/bin/env bash
# timings.sh [BUILD...] — runs the benchmarks of each build given (default build-test and build-soft, the
# x87 and the soft build of the test command, those of them that have bench/kradulf6_bench) one after the
# other, and writes their figures side by side into docs/timings.md between its two "benchmarks" marks,
# with the date, the machine, its load and the commit.  The rest of the page is kept.  Extra arguments for
# the benchmark program go in BENCH_ARGS (BENCH_ARGS=--benchmark_filter=Startup scripts/timings.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
builds=("$@")
if [[ ${#builds[@]} -eq 0 ]]; then
  for dir in build-test build-soft; do
    [[ -x $dir/bench/kradulf6_bench ]] && builds+=("$dir")
  done
fi
if [[ ${#builds[@]} -eq 0 ]]; then
  echo "timings: no build with bench/kradulf6_bench (scripts/test.sh makes build-test and build-soft)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
columns=()
for dir in "${builds[@]}"; do
  if [[ ! -x $dir/bench/kradulf6_bench ]]; then
    echo "timings: $dir has no bench/kradulf6_bench (configure it with -DKRADULF6_BENCH=ON)" >&2
    exit 1
  fi
  fpu=$(sed -n 's/^KRADULF6_FPU:[A-Z]*=//p' "$dir/CMakeCache.txt")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$dir/CMakeCache.txt")
  echo "timings: the benchmarks of $dir ($fpu)"
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  # shellcheck disable=SC2086  # BENCH_ARGS is words
  "$dir/bench/kradulf6_bench" ${BENCH_ARGS:-} --benchmark_out="$work/${#columns[@]}.json" \
    --benchmark_out_format=json >/dev/null
  columns+=("$dir|$fpu|$("$compiler" --version | head -1), $type|$load")
done
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
machine="$cpu, $(nproc) processors, $(free -g | awk '/^Mem:/ { print $2 }') GB, $(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r)"
commit=$(git describe --always --dirty)
python3 - "$work" "$(date -u '+%Y-%m-%d %H:%M UTC')" "$machine" "$commit" "${columns[@]}" <<'EOF'
import json, re, sys

work, date, machine, commit, *columns = sys.argv[1:]
runs = []
for i, column in enumerate(columns):
    build, fpu, compiler, load = column.split("|")
    benchmarks = json.load(open(f"{work}/{i}.json"))["benchmarks"]
    runs.append((build, fpu, compiler, load, {b["name"]: b for b in benchmarks if b.get("run_type") != "aggregate"}))

# The benchmarks in the order the program runs them, grouped by what they measure.
sections = [
    ("The start-up", r"^Startup"),
    ("The textures", r"^Texgen"),
    ("The scenes and the titles, a frame each", r"Frame$|^BM_TitleZoom|^BM_FlashPicture"),
    ("The 3D engine", r"^renderWorld|^draw\w*Triangle"),
    ("The arithmetic, one operation at a time over arrays of values", r"^Fpu"),
    ("The soft transcendental functions (and MPFR's exact cut)", r"^Soft"),
    ("How often this machine's x87 instructions differ from the exact cut", r"^X87"),
    ("The terminal", r"^presentFrameCells|^terminalEncode|^Pacing"),
    ("Recording and capturing", r"^frame PNG|^frame raster|^program"),
    ("The music's clock", r"^BM_"),
    ("The others", r""),
]
names = []
for *_, results in runs:
    names += [n for n in results if n not in names]

def shown(name):
    return re.sub(r"/(iterations:\d+|manual_time|real_time)", "", name).replace("|", "\\|")

def duration(b):
    value, unit = b["real_time"], b["time_unit"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[unit] * value
    for limit, factor, name in ((1, 1, "s"), (1e-3, 1e3, "ms"), (1e-6, 1e6, "µs"), (0, 1e9, "ns")):
        if scale >= limit:
            return f"{scale * factor:.3g} {name}"

skipped = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
           "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "label",
           "items_per_second", "bytes_per_second", "aggregate_name", "error_occurred", "error_message"}

def figures(b):
    return ", ".join(f"{k} {v:.4g}" for k, v in b.items() if k not in skipped and isinstance(v, (int, float)))

lines = [f"Written by `scripts/timings.sh` on {date}, at commit `{commit}`, on {machine}.",
         "Each figure is one benchmark's wall time a repetition, as Google Benchmark measured it; the columns",
         "are the builds, run one after the other:", ""]
for build, fpu, compiler, load, _ in runs:
    lines.append(f"- `{build}`: the {fpu} arithmetic, {compiler}; load average {load} when it started")
placed = set()
for title, pattern in sections:
    rows = [n for n in names if n not in placed and re.search(pattern, n.split("/")[0])]
    if not rows:
        continue
    placed.update(rows)
    lines += ["", f"### {title}", "",
              "| benchmark | " + " | ".join(f"{fpu}" for _, fpu, *_ in runs) + " | figures |",
              "|---" * (len(runs) + 2) + "|"]
    for n in rows:
        cells = [duration(results[n]) if n in results else "" for *_, results in runs]
        # Figures that do not depend on the build (counts, shares) once; the others per build.
        each = [(fpu, figures(results[n])) for _, fpu, _, _, results in runs if n in results and figures(results[n])]
        if len({f for _, f in each}) == 1 and len(each) == len(runs):
            extra = each[0][1]
        else:
            extra = "; ".join(f"{fpu}: {f}" for fpu, f in each)
        lines.append(f"| {shown(n)} | " + " | ".join(cells) + f" | {extra} |")

page = open("docs/timings.md").read()
begin, end = "<!-- benchmarks: begin -->", "<!-- benchmarks: end -->"
if begin not in page or end not in page:
    sys.exit(f"timings: docs/timings.md has no {begin} ... {end} to fill")
head, rest = page.split(begin, 1)
_, tail = rest.split(end, 1)
open("docs/timings.md", "w").write(head + begin + "\n" + "\n".join(lines) + "\n" + end + tail)
print("timings: docs/timings.md written")
EOF
