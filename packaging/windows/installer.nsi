; The Windows installer: the program folder staged by scripts/windows
; (program, Qt's and libmpv's DLLs, Qt's plugins and QML modules, assets),
; a Start-menu entry and an uninstaller. Per user, in the user's own
; programs folder, so it needs no administrator (and /S installs silently).
;
;   makensis -DSTAGE=<staged folder> -DOUTFILE=<Vexto-Dazir-Setup.exe> -DVERSION=<x.y.z> installer.nsi

; A 64-bit installer for the 64-bit program (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef STAGE
  !error "STAGE (the staged program folder) is not defined"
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

Section "Install"
  ; An update replaces the whole folder: no file of an older version stays.
  RMDir /r "$INSTDIR"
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
  Delete "$SMPROGRAMS\${NOMBRE}.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${CLAVE_DESINSTALAR}"
SectionEnd
