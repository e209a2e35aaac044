#version 440
// Cuts the picture to the circle inscribed in its square, with a soft edge of
// `suavizado` (in texture units) so the outline is antialiased.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float suavizado;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    float d = length(qt_TexCoord0 - vec2(0.5));
    float a = 1.0 - smoothstep(0.5 - suavizado, 0.5, d);
    fragColor = texture(source, qt_TexCoord0) * a * qt_Opacity;
}
