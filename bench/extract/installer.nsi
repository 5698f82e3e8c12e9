; The NSIS peer of bench/extract/run: the same payload as one silent, non-solid zlib installer.
;   makensis -DPAYLOAD=DIR -DOUTFILE=installer.exe installer.nsi
; Run as: installer.exe /S /D=Z:\path   (/D= last and unquoted)
Unicode true
Name "Extraction benchmark"
OutFile "${OUTFILE}"
SetCompressor zlib
SilentInstall silent
RequestExecutionLevel user
InstallDir "$TEMP\extract-bench"

Section
  SetOutPath "$INSTDIR"
  File /r "${PAYLOAD}/*"
SectionEnd
