import QtQuick
import Vexto.Shell
import Vexto.Search

// What the search tab shows while the field is empty: a spinner while the
// rows load, the error view with its retry button, or the three discovery
// rows in a vertical page. Pulling either page down reloads.
FocusScope {
    id: pagina
    required property SearchScreenState estado
    property string textoSerie
    property string textoPelicula

    signal abrir(var registro)
    // Up from the first row: back to the field.
    signal salirArriba()

    readonly property var filas: [filaHoy, filaSemana, filaPopulares]
    readonly property real tirarParaRecargar: 60

    // Gives the keyboard to the first row with cards; false when none has any.
    function entrar() {
        return enfocarDesde(0, 1)
    }
    function enfocarDesde(desde, paso) {
        for (let i = desde; i >= 0 && i < filas.length; i += paso) {
            if (filas[i].visible) {
                filas[i].lista.forceActiveFocus()
                if (filas[i].lista.currentIndex < 0)
                    filas[i].lista.currentIndex = 0
                mostrarFila(filas[i])
                return true
            }
        }
        return false
    }
    function mostrarFila(fila) {
        const arriba = fila.y
        const abajo = fila.y + fila.height
        if (arriba < desplazable.contentY)
            desplazable.contentY = arriba
        else if (abajo > desplazable.contentY + desplazable.height)
            desplazable.contentY = Math.min(abajo - desplazable.height, desplazable.contentHeight - desplazable.height)
    }
    function recargarSiTirado(flick) {
        if (flick.contentY < -pagina.tirarParaRecargar)
            pagina.estado.cargarDescubrimiento()
    }

    VextoSpinner {
        objectName: "cargandoDescubrimiento"
        anchors.centerIn: parent
        size: 44
        visible: pagina.estado.cargandoDescubrimiento
    }

    Flickable {
        id: desplazableError
        anchors.fill: parent
        visible: !pagina.estado.cargandoDescubrimiento && pagina.estado.errorDescubrimiento.length > 0
        contentHeight: height
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: pagina.recargarSiTirado(desplazableError)
        // The error, and the retry button with its refresh icon.
        VextoGlassPanel {
            objectName: "errorDescubrimiento"
            anchors.centerIn: parent
            width: Math.min(desplazableError.width - 48, 440)
            spacing: 14
            VextoIconBadge {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: "cloud-off"
            }
            Text {
                width: parent.width
                texto: pagina.estado.errorDescubrimiento
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            VextoButton {
                id: reintentar
                objectName: "reintentarDescubrimiento"
                width: parent.width
                texto: "VOLVER A INTENTAR"
                contentItem: Item {
                    implicitWidth: fila.implicitWidth
                    implicitHeight: fila.implicitHeight
                    Row {
                        id: fila
                        anchors.centerIn: parent
                        spacing: 8
                        VextoIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "refresh"
                            size: 18
                            color: "#0B1220"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            texto: reintentar.texto
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: "#0B1220"
                        }
                    }
                }
                onClicked: pagina.estado.cargarDescubrimiento()
            }
        }
    }

    Flickable {
        id: desplazable
        objectName: "paginaDescubrimiento"
        anchors.fill: parent
        visible: !pagina.estado.cargandoDescubrimiento && pagina.estado.errorDescubrimiento.length === 0
        contentHeight: columna.height + 40
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        onDragEnded: pagina.recargarSiTirado(desplazable)
        Behavior on contentY {
            enabled: !desplazable.dragging && !desplazable.flicking
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }

        Column {
            id: columna
            width: desplazable.width
            topPadding: 8
            spacing: 28
            FilaDescubrimiento {
                id: filaHoy
                objectName: "filaHoy"
                titulo: "Lo más buscado hoy"
                icono: "fire"
                modelo: pagina.estado.tendenciasHoy
                textoSerie: pagina.textoSerie
                textoPelicula: pagina.textoPelicula
                onAbrir: (registro) => pagina.abrir(registro)
                onSalirArriba: pagina.salirArriba()
                onSalirAbajo: pagina.enfocarDesde(1, 1)
            }
            FilaDescubrimiento {
                id: filaSemana
                objectName: "filaSemana"
                titulo: "Lo más buscado esta semana"
                icono: "calendar-week"
                modelo: pagina.estado.tendenciasSemana
                textoSerie: pagina.textoSerie
                textoPelicula: pagina.textoPelicula
                onAbrir: (registro) => pagina.abrir(registro)
                onSalirArriba: if (!pagina.enfocarDesde(0, -1)) pagina.salirArriba()
                onSalirAbajo: pagina.enfocarDesde(2, 1)
            }
            FilaDescubrimiento {
                id: filaPopulares
                objectName: "filaPopulares"
                titulo: "Búsquedas populares"
                icono: "trending"
                modelo: pagina.estado.populares
                textoSerie: pagina.textoSerie
                textoPelicula: pagina.textoPelicula
                onAbrir: (registro) => pagina.abrir(registro)
                onSalirArriba: if (!pagina.enfocarDesde(1, -1)) pagina.salirArriba()
                onSalirAbajo: {}
            }
        }
    }
}
