; The Windows installer: the program folder staged by scripts/windows
; (program, Qt's and libmpv's DLLs, Qt's plugins and QML modules, assets),
; a Start-menu entry and an uninstaller. Per user, in the user's own
; programs folder, so it needs no administrator (and /S installs silently).
;
;   makensis -DSTAGE=<staged folder> -DENTRIES=<entries.nsh> -DOUTFILE=<Vexto-Dazir-Setup.exe>
;            -DVERSION=<x.y.z> [-DSIGN=<command that signs the file it is given in place>] installer.nsi
;
; ENTRIES lists the staged folder's top-level files and folders
; (!insertmacro FILE_ENTRY / FOLDER_ENTRY, one per line): an update and the
; uninstaller remove those and nothing else, so a folder the user chose that
; holds other files keeps them.

; A 64-bit installer for the 64-bit program (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef STAGE
  !error "STAGE (the staged program folder) is not defined"
!endif
!ifndef ENTRIES
  !error "ENTRIES (the list of the staged folder's entries) is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Vexto-Dazir-Setup.exe"
!endif
!ifndef VERSION
  !define VERSION "0.0.0"
!endif

!define NOMBRE "Vexto Dazir"
!define PROGRAMA "vexto-dazir.exe"
!define CLAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\VextoDazir"

Name "${NOMBRE}"
; Paths are relative to this file's folder (makensis works there).
Icon "vexto-dazir.ico"
UninstallIcon "vexto-dazir.ico"
!ifdef SIGN
  ; The uninstaller is written by the installer at install time; it is
  ; signed here, as it is packed, like the installer itself afterwards.
  !uninstfinalize '${SIGN} "%1"'
!endif
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NOMBRE}"
InstallDirRegKey HKCU "${CLAVE_DESINSTALAR}" "InstallLocation"
BrandingText "${NOMBRE} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NOMBRE}"
VIAddVersionKey "FileDescription" "${NOMBRE} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${NOMBRE}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Removes what the staged folder holds from $INSTDIR.
!macro FILE_ENTRY NAME
  Delete "$INSTDIR\${NAME}"
!macroend
!macro FOLDER_ENTRY NAME
  RMDir /r "$INSTDIR\${NAME}"
!macroend

; A running program keeps its files in use (an update starts this installer
; and the program then ends): wait up to 20 s for its executable to be free,
; then ask to close it, or give up when silent.
!macro WAIT_FOR_PROGRAM
  StrCpy $R0 0
  wait:
    IfFileExists "$INSTDIR\${PROGRAMA}" 0 free
    ClearErrors
    FileOpen $R1 "$INSTDIR\${PROGRAMA}" a
    IfErrors 0 opened
    IntOp $R0 $R0 + 1
    IntCmp $R0 40 busy
    Sleep 500
    Goto wait
  busy:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NOMBRE} is still running. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry
    Abort "${NOMBRE} is still running."
  retry:
    StrCpy $R0 0
    Goto wait
  opened:
    FileClose $R1
  free:
!macroend

Section "Install"
  !insertmacro WAIT_FOR_PROGRAM
  ; An update replaces every file of the program: none of an older version stays.
  !include "${ENTRIES}"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS"
  CreateShortcut "$SMPROGRAMS\${NOMBRE}.lnk" "$INSTDIR\${PROGRAMA}" "" "$INSTDIR\${PROGRAMA}" 0

  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayName" "${NOMBRE}"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "Publisher" "${NOMBRE}"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\${PROGRAMA}"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${CLAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${CLAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKCU "${CLAVE_DESINSTALAR}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; The user's data (AppData\Roaming\vexto-dazir) stays: it is not the program's folder.
  !insertmacro WAIT_FOR_PROGRAM
  Delete "$SMPROGRAMS\${NOMBRE}.lnk"
  !include "${ENTRIES}"
  Delete "$INSTDIR\Uninstall.exe"
  ; The folder itself only when nothing else is left in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CLAVE_DESINSTALAR}"
SectionEnd
