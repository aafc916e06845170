# debian-source.sh — sourced by the scripts that compile libraries from Debian's own source packages
# (web-libraries.sh, windows-libraries.sh); `fetch` reports as `$source_user` and logs to `$dir/NAME.log`.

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
