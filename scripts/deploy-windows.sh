#!/usr/bin/env bash
# Makes a runnable folder of the Windows program: Quorlin.exe, the Qt DLLs it links, the Qt
# plugins it loads (the windows platform, Schannel TLS, image formats, the widget style of
# the tray menu), the QML modules the views import, and the MinGW runtime; stripped.
#   scripts/deploy-windows.sh <Quorlin.exe> <output folder> <Qt for Windows prefix>
# The build runs it as the target quorlin_deploy.
set -euo pipefail
exe=${1:?Quorlin.exe} out=${2:?output folder} prefix=${3:?Qt prefix}
objdump=x86_64-w64-mingw32-objdump
runtime_dirs=("$prefix/bin" "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
  /usr/x86_64-w64-mingw32/lib)

rm -rf "$out"
mkdir -p "$out/plugins" "$out/qml"
cp "$exe" "$out/"
for plugin in platforms/qwindows.dll tls/qschannelbackend.dll imageformats styles; do
  mkdir -p "$out/plugins/$(dirname "$plugin")"
  cp -r "$prefix/plugins/$plugin" "$out/plugins/$(dirname "$plugin")/"
done
# QtQuick, Controls (Basic style), Layouts, Templates, Window and Dialogs with the folder
# model its non-native dialog uses; QtQml with its models and worker script.
for module in QtQml QtQuick Qt/labs/folderlistmodel; do
  mkdir -p "$out/qml/$(dirname "$module")"
  cp -r "$prefix/qml/$module" "$out/qml/$(dirname "$module")/"
done
rm -rf "$out/qml/QtQuick/"{NativeStyle,Shapes,tooling}
find "$out/qml" -name '*.qmltypes' -delete # type information for tools, not for running
printf '[Paths]\nPrefix = .\nPlugins = plugins\nQmlImports = qml\n' >"$out/qt.conf"

# Every DLL the program, the plugins and the QML modules import, transitively; Windows'
# own DLLs are found nowhere here and stay out.
declare -A seen=()
mapfile -d '' queue < <(find "$out" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $($objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr -d '\r'); do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    for dir in "${runtime_dirs[@]}"; do
      source=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
      if [ -n "$source" ]; then
        cp "$source" "$out/"
        queue+=("$out/$(basename "$source")")
        break
      fi
    done
  done
done
find "$out" \( -iname '*.dll' -o -iname '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
echo "deploy-windows: $out: $(find "$out" -type f | wc -l) files, $(du -sh "$out" | cut -f1)"
