# debian-source.sh — sourced by the scripts that compile libraries from Debian's own source packages
# (web-libraries.sh, windows-libraries.sh); `fetch` and `build` report as `$source_user`, log to
# `$dir/NAME.log` and install under `$prefix`.

# fetch NAME VERSION INTO — unpacks Debian's source of NAME (Debian's patches applied) into INTO: VERSION
# itself, or where the archive no longer serves it (a security update's sources can be gone from the
# mirror while its binaries are not), the newest Debian revision of the same upstream release, whose
# library is the same code.  Prints the version it unpacked.
fetch() {
  local name=$1 version=$2 into=$3
  local upstream=${version%-*}
  local candidates
  candidates=$(printf '%s\n' "$version"; apt-cache showsrc --only-source "$name" 2>/dev/null |
    sed -n 's/^Version: //p' | grep -F -x -v "$version" | while read -r v; do
      [[ ${v%-*} == "$upstream" ]] && echo "$v"; done | sort -r -V)
  local v
  for v in $candidates; do
    rm -rf "$into"
    mkdir -p "$into"
    # apt-get source warns when run as root that it downloads unsandboxed: the files land here.
    if (cd "$into" && apt-get source -q "$name=$v") >>"$dir/$name.log" 2>&1; then
      echo "$v"
      return 0
    fi
  done
  echo "$source_user: Debian's archive serves no source of $name $upstream (see $dir/$name.log)" >&2
  exit 1
}

# build NAME VERSION CONFIGURE... — unpacks Debian's source of NAME at VERSION and, in its tree, runs the
# sourcing script's `compile CONFIGURE...` (configure, make, make install: the first failure fails it),
# naming `$source_target` as what it builds for; unless `$prefix` already holds that version.
build() {
  local name=$1 version=$2
  shift 2
  local stamp=$prefix/.$name-$version.built
  [[ -e $stamp ]] && return 0
  local start=$SECONDS
  : >"$dir/$name.log"
  local unpacked
  unpacked=$(fetch "$name" "$version" "$dir/src-$name")
  if [[ $unpacked == "$version" ]]; then
    echo "$source_user: building $name $version for $source_target"
  else
    echo "$source_user: building $name $unpacked for $source_target (the source of $version, installed here, is not served)"
  fi
  local tree
  tree=$(find "$dir/src-$name" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  (cd "$tree" && compile "$@") >>"$dir/$name.log" 2>&1 ||
    { echo "$source_user: $name failed to build (see $dir/$name.log)" >&2; exit 1; }
  mkdir -p "$prefix"
  touch "$stamp"
  echo "$source_user: $name built in $((SECONDS - start)) s"
}
