#!/usr/bin/env bash
# The Windows programs import only libraries that Windows maps from its system folder whatever
# lies beside the program (its KnownDLLs): any other DLL a program imports would be taken from the
# program's own folder first, which users unpack in Downloads. The programs load every other
# library (winmm, cfgmgr32, powrprof) at run time from the system folder only.
# Environment: OBJDUMP (mingw-w64's objdump), then the programs as arguments.
set -euo pipefail
: "${OBJDUMP:?}"

# KnownDLLs of Windows 10 and 11 (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs),
# lower case.
known="advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll
gdiplus.dll imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll
ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll
shlwapi.dll user32.dll wldap32.dll ws2_32.dll"

[ "$#" -gt 0 ] || { echo "FAIL: no program given" >&2; exit 1; }
for program in "$@"; do
  imports=$("$OBJDUMP" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || { echo "FAIL: $program: no import table read" >&2; exit 1; }
  for dll in $imports; do
    if ! grep -qxF "$dll" <(tr ' ' '\n' <<<"$known"); then
      echo "FAIL: $(basename "$program") imports $dll, which Windows would look for beside it first" >&2
      exit 1
    fi
  done
  echo "$(basename "$program"): $(echo $imports)"
done
echo "PASS"
