import QtQuick
import Vexto.Account

// The sign-in screen as the app's root shows it, without asking for a
// pairing code (no backend in these tests).
LoginVipScreen { vincularAlMostrar: false }
