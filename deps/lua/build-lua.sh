#!/usr/bin/env bash
# Builds the game's Lua 5.1 library from Debian's lua5.1 source package into a
# cache outside the work tree, once per source version and settings, and
# prints the install prefix (lib/liblua5.1-qo.a, include/lua5.1-stock/).
#
# The unpacked source is changed only through settings.sed (luaconf.h values)
# and by compiling qo_dump.c in place of the stock chunk writer.
#
# Usage: build-lua.sh            build when needed, print the prefix
# Environment: QO_CACHE_DIR (default ${XDG_CACHE_HOME:-$HOME/.cache}/quorvane)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=${QO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane}
cflags="-O2 -g -fPIC -DLUA_USE_POSIX -DLUA_USE_DLOPEN"
cc=${CC_FOR_LUA:-cc}

settings_hash=$( { cat "$here/settings.sed" "$here/qo_dump.c" "$here/build-lua.sh"; echo "$cflags $cc"; } \
    | sha256sum | cut -c1-12)

version=$(apt-cache showsrc lua5.1 2>/dev/null | awk '/^Version:/ {print $2; exit}' || true)
if [ -z "$version" ]; then
    # No source lists (offline developer machine): take a cached build with these settings.
    found=$(ls -d "$cache"/lua5.1-*-"$settings_hash" 2>/dev/null | sort | tail -n 1 || true)
    if [ -n "$found" ] && [ -f "$found/.complete" ]; then echo "$found"; exit 0; fi
    echo "build-lua: no deb-src entry for lua5.1 and no cached build; run scripts/setup first" >&2
    exit 1
fi

prefix="$cache/lua5.1-${version//[^A-Za-z0-9.+-]/_}-$settings_hash"
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

work=$(mktemp -d "$cache/.lua-build.XXXXXX" 2>/dev/null || { mkdir -p "$cache"; mktemp -d "$cache/.lua-build.XXXXXX"; })
trap 'rm -rf "$work"' EXIT
(
    cd "$work"
    apt-get source -qq "lua5.1=$version" >/dev/null 2>&1 || apt-get source -qq lua5.1 >/dev/null 2>&1
) || { echo "build-lua: 'apt-get source lua5.1' failed" >&2; exit 1; }
src=$(ls -d "$work"/lua5.1-*/src | head -n 1)

sed -i -f "$here/settings.sed" "$src/luaconf.h"
# Debian's luaconf.h takes the multiarch library folder from a generated header.
multiarch=$($cc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
printf '#define DEB_HOST_MULTIARCH "%s"\n' "$multiarch" > "$src/lua5.1-deb-multiarch.h"
grep -q '^#define LUA_NUMBER[[:space:]]*float' "$src/luaconf.h" &&
    grep -q '^#define LUAI_MAXCSTACK[[:space:]]*2048' "$src/luaconf.h" &&
    grep -q '^#define LUA_COMPAT_GETN' "$src/luaconf.h" ||
    { echo "build-lua: settings did not apply to luaconf.h" >&2; exit 1; }

core="lapi lcode ldebug ldo lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable ltm lundump lvm lzio"
libs="lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit"
objs=()
for f in $core $libs; do
    extra=""
    # The stock three-argument lua_dump lives on under another name for string.dump.
    case $f in lapi|lstrlib) extra="-Dlua_dump=luaI_dump_stock" ;; esac
    $cc $cflags $extra -c "$src/$f.c" -o "$work/$f.o"
    objs+=("$work/$f.o")
done
$cc $cflags -I"$src" -c "$here/qo_dump.c" -o "$work/qo_dump.o"
objs+=("$work/qo_dump.o")

stage="$work/stage"
mkdir -p "$stage/lib" "$stage/include/lua5.1-stock"
ar rcs "$stage/lib/liblua5.1-qo.a" "${objs[@]}"
cp "$src/lua.h" "$src/luaconf.h" "$src/lauxlib.h" "$src/lualib.h" "$src/lua5.1-deb-multiarch.h" \
    "$stage/include/lua5.1-stock/"
echo "$version" > "$stage/VERSION"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "$prefix"
