#!/usr/bin/env bash
# soft-instructions.sh BUILD_DIR — checks a soft build (-DKRADULF6_FPU=soft) for the instructions whose
# results could depend on the host: the program has no x87 transcendental instruction (fsin, fcos,
# fsincos, fpatan, fptan, fsqrt, fyl2x, fyl2xp1, f2xm1, fscale, fprem) and the core's libraries no x87
# instruction at all.  It then lists the scalar SSE arithmetic and conversions left in the core, by
# function, for a reader to see that each is exact or inside a margin.
set -euo pipefail
dir=$1
core=(fpu base data music display texgen engine3d scenes startup)

# function<TAB>mnemonic for every instruction of the objects given.
instructions() {
  objdump -d --no-show-raw-insn -C "$@" |
    awk -F'\t' '/^[0-9a-f]+ <.*>:$/ { f = $0; sub(/^[0-9a-f]+ </, "", f); sub(/>:$/, "", f); next }
                NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ { split($2, m, " "); print f "\t" m[1] }'
}

status=0
transcendental='^f(sin|cos|sincos|patan|ptan|sqrt|yl2x|yl2xp1|2xm1|scale|prem|prem1)$'
found=$(instructions "$dir/kradulf6" | awk -F'\t' -v re="$transcendental" '$2 ~ re' | sort -u)
libraries=()
for layer in "${core[@]}"; do
  libraries+=("$dir/$layer/lib$layer.a")
done
x87=$(instructions "${libraries[@]}" | awk -F'\t' '$2 ~ /^f/ && $2 !~ /^fx(save|rstor)/' | sort -u)
if [[ -n $found ]]; then
  echo "x87 transcendental instructions in $dir/kradulf6:"
  echo "$found"
  status=1
fi
if [[ -n $x87 ]]; then
  echo "x87 instructions in the core's libraries:"
  echo "$x87"
  status=1
fi
echo "scalar SSE arithmetic and conversions in the core (count, function, instruction):"
# A lambda run in bands is named by the function it is in: the last name before "(" in the symbol.
instructions "${libraries[@]}" |
  awk -F'\t' '$2 ~ /^(v?(add|sub|mul|div|sqrt|min|max)(ss|sd)|v?cvt.*|v?u?comis[sd]|v?round[sp][sd])$/ {
                 f = $1; gsub(/\(anonymous namespace\)::/, "", f); lambda = f ~ /lambda/
                 sub(/\(.*/, "", f); n = split(f, parts, /[<,]/); f = parts[n]
                 print f (lambda ? " (a lambda in it)" : "") "\t" $2 }' | sort | uniq -c
exit $status
