# Fixes of our own over Debian's source of a library, cmake/LIBRARY/*.patch,
# for what a security update mends whose source the mirror lacks.  Sourced by
# the scripts that build libraries; needs $root.

# own_patches_tag LIBRARY: "" without patches, else "+" and a hash of them, for
# the build's stamp, so that a changed patch builds the library again.
own_patches_tag() {
  local patches=("$root/cmake/$1"/*.patch)
  [ -e "${patches[0]}" ] || return 0
  printf '+%s' "$(cat "${patches[@]}" | sha256sum | cut -c1-12)"
}

# patched_source LIBRARY SOURCE COPY: prints SOURCE without patches; else
# makes COPY, SOURCE with the patches applied (the cached source stays
# Debian's), and prints COPY.
patched_source() {
  local patches=("$root/cmake/$1"/*.patch) patch
  if [ ! -e "${patches[0]}" ]; then printf '%s' "$2"; return 0; fi
  rm -rf "$3" && cp -r "$2" "$3"
  for patch in "${patches[@]}"; do patch -d "$3" -p1 -s -f <"$patch" >&2 || return 1; done
  printf '%s' "$3"
}
