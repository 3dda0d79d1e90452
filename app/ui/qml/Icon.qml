import QtQuick
import Quorlin

// Line icons drawn in one colour on a 24 × 24 grid: "equaliser", "captions", "sliders",
// "gear", "error", "chat", "sparkle" (outlined), "sparkleFilled", "code", "eye", "eyeOff",
// "refresh", "download", "save", "check", "translate", "speaker", "volumeDown", "globe",
// "pencil", "ear", "openInNew", "play" and "stop".
Canvas {
    id: icon

    property string name
    property color color: Theme.text

    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true

    onColorChanged: requestPaint()
    onNameChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function line(ctx, x1, y1, x2, y2) {
        ctx.beginPath()
        ctx.moveTo(x1, y1)
        ctx.lineTo(x2, y2)
        ctx.stroke()
    }

    function dot(ctx, x, y, r) {
        ctx.beginPath()
        ctx.arc(x, y, r, 0, 2 * Math.PI)
        ctx.fill()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (width <= 0 || height <= 0)
            return
        ctx.scale(width / 24, height / 24)
        ctx.strokeStyle = icon.color
        ctx.fillStyle = icon.color
        ctx.lineWidth = 2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"

        switch (icon.name) {
        case "sparkle":
            ctx.beginPath()
            ctx.moveTo(12, 3)
            ctx.quadraticCurveTo(13, 11, 21, 12)
            ctx.quadraticCurveTo(13, 13, 12, 21)
            ctx.quadraticCurveTo(11, 13, 3, 12)
            ctx.quadraticCurveTo(11, 11, 12, 3)
            ctx.stroke()
            break
        case "code":
            line(ctx, 8, 7, 3, 12)
            line(ctx, 3, 12, 8, 17)
            line(ctx, 16, 7, 21, 12)
            line(ctx, 21, 12, 16, 17)
            line(ctx, 14, 4, 10, 20)
            break
        case "eye":
        case "eyeOff":
            ctx.beginPath()
            ctx.moveTo(2, 12)
            ctx.quadraticCurveTo(12, 2, 22, 12)
            ctx.quadraticCurveTo(12, 22, 2, 12)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(12, 12, 3, 0, 2 * Math.PI)
            ctx.stroke()
            if (icon.name === "eyeOff")
                line(ctx, 4, 4, 20, 20)
            break
        case "refresh":
            ctx.beginPath()
            ctx.arc(12, 12, 8, -Math.PI / 2, 1.5 * Math.PI - 0.9)
            ctx.stroke()
            line(ctx, 12, 4, 15, 1.5)
            line(ctx, 12, 4, 15, 6.5)
            break
        case "download":
            line(ctx, 12, 3, 12, 15)
            line(ctx, 7, 10, 12, 15)
            line(ctx, 17, 10, 12, 15)
            line(ctx, 4, 20, 20, 20)
            break
        case "save":
            ctx.beginPath()
            ctx.roundedRect(4, 4, 16, 16, 2, 2)
            ctx.stroke()
            ctx.strokeRect(8, 4, 8, 5)
            ctx.strokeRect(7, 13, 10, 7)
            break
        case "check":
            line(ctx, 5, 12.5, 10, 17.5)
            line(ctx, 10, 17.5, 19, 7)
            break
        case "equaliser":
            line(ctx, 4, 10, 4, 14)
            line(ctx, 8, 7, 8, 17)
            line(ctx, 12, 4, 12, 20)
            line(ctx, 16, 7, 16, 17)
            line(ctx, 20, 10, 20, 14)
            break
        case "captions":
            ctx.beginPath()
            ctx.roundedRect(3, 5, 18, 14, 3, 3)
            ctx.stroke()
            line(ctx, 7, 11, 10, 11)
            line(ctx, 13, 11, 17, 11)
            line(ctx, 7, 15, 14, 15)
            break
        case "sliders":
            line(ctx, 4, 6, 20, 6)
            line(ctx, 4, 12, 20, 12)
            line(ctx, 4, 18, 20, 18)
            dot(ctx, 9, 6, 2.6)
            dot(ctx, 15, 12, 2.6)
            dot(ctx, 7, 18, 2.6)
            break
        case "gear":
            ctx.beginPath()
            ctx.arc(12, 12, 6.2, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(12, 12, 2.4, 0, 2 * Math.PI)
            ctx.stroke()
            for (let i = 0; i < 8; ++i) {
                const a = i * Math.PI / 4
                line(ctx, 12 + 6.2 * Math.cos(a), 12 + 6.2 * Math.sin(a),
                     12 + 9 * Math.cos(a), 12 + 9 * Math.sin(a))
            }
            break
        case "error":
            ctx.beginPath()
            ctx.arc(12, 12, 9, 0, 2 * Math.PI)
            ctx.stroke()
            line(ctx, 12, 7.5, 12, 13)
            dot(ctx, 12, 16.5, 1.3)
            break
        case "chat":
            ctx.beginPath()
            ctx.roundedRect(2, 3, 14, 10, 3, 3)
            ctx.stroke()
            line(ctx, 6, 13, 5, 16.5)
            line(ctx, 5, 16.5, 9, 13)
            ctx.beginPath()
            ctx.roundedRect(9, 9, 13, 9, 3, 3)
            ctx.stroke()
            line(ctx, 18, 18, 19, 21)
            line(ctx, 19, 21, 15, 18)
            break
        case "sparkleFilled":
            ctx.beginPath()
            ctx.moveTo(12, 3)
            ctx.quadraticCurveTo(13, 11, 21, 12)
            ctx.quadraticCurveTo(13, 13, 12, 21)
            ctx.quadraticCurveTo(11, 13, 3, 12)
            ctx.quadraticCurveTo(11, 11, 12, 3)
            ctx.fill()
            break
        case "translate":
            line(ctx, 3, 6, 13, 6)
            line(ctx, 8, 3, 8, 6)
            ctx.beginPath()
            ctx.moveTo(11, 6)
            ctx.quadraticCurveTo(9, 12, 4, 15)
            ctx.stroke()
            line(ctx, 6, 9, 11, 14)
            line(ctx, 12, 21, 16.5, 10)
            line(ctx, 16.5, 10, 21, 21)
            line(ctx, 13.5, 17.5, 19.5, 17.5)
            break
        case "speaker":
            ctx.beginPath()
            ctx.arc(9, 8, 3.5, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.beginPath()
            ctx.moveTo(2.5, 20)
            ctx.quadraticCurveTo(3, 14, 9, 14)
            ctx.quadraticCurveTo(15, 14, 15.5, 20)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(15, 8, 4, -Math.PI / 4, Math.PI / 4)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(15, 8, 7.5, -Math.PI / 4, Math.PI / 4)
            ctx.stroke()
            break
        case "volumeDown":
            ctx.beginPath()
            ctx.moveTo(4, 9)
            ctx.lineTo(8, 9)
            ctx.lineTo(13, 4.5)
            ctx.lineTo(13, 19.5)
            ctx.lineTo(8, 15)
            ctx.lineTo(4, 15)
            ctx.closePath()
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(14, 12, 4, -Math.PI / 4, Math.PI / 4)
            ctx.stroke()
            break
        case "globe":
            ctx.beginPath()
            ctx.arc(12, 12, 9, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.beginPath()
            ctx.ellipse(8, 3, 8, 18)
            ctx.stroke()
            line(ctx, 3, 12, 21, 12)
            break
        case "pencil":
            ctx.beginPath()
            ctx.moveTo(4, 20)
            ctx.lineTo(5, 15)
            ctx.lineTo(16, 4)
            ctx.lineTo(20, 8)
            ctx.lineTo(9, 19)
            ctx.closePath()
            ctx.stroke()
            line(ctx, 13.5, 6.5, 17.5, 10.5)
            break
        case "ear":
            ctx.beginPath()
            ctx.moveTo(7, 9)
            ctx.arc(12.5, 9, 5.5, Math.PI, 0.15 * Math.PI)
            ctx.quadraticCurveTo(14, 15, 13.5, 18)
            ctx.quadraticCurveTo(12.5, 21, 9.5, 20)
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(12.5, 9.5, 2.5, Math.PI, 0.4 * Math.PI)
            ctx.stroke()
            break
        case "openInNew":
            ctx.beginPath()
            ctx.moveTo(11, 5)
            ctx.lineTo(5, 5)
            ctx.lineTo(5, 19)
            ctx.lineTo(19, 19)
            ctx.lineTo(19, 13)
            ctx.stroke()
            line(ctx, 13, 4, 20, 4)
            line(ctx, 20, 4, 20, 11)
            line(ctx, 20, 4, 11, 13)
            break
        case "play":
            ctx.beginPath()
            ctx.moveTo(7, 4.5)
            ctx.lineTo(19.5, 12)
            ctx.lineTo(7, 19.5)
            ctx.closePath()
            ctx.fill()
            break
        case "stop":
            ctx.beginPath()
            ctx.roundedRect(6, 6, 12, 12, 2, 2)
            ctx.fill()
            break
        }
    }
}
