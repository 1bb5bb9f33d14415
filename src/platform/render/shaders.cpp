/*
 * GLSL bodies for the two programs, kept as constant text that does nothing until it is compiled.
 * A version prefix must go in front of each stage, since GLSL accepts no statement before that
 * line. The out and in names must agree between a pair's stages, and vertex buffers must follow
 * the fixed attribute locations.
 */
#include "platform/render/shaders.h"

namespace lp::render {

const ShaderSource kMeshShader{
    "mesh",
    R"(precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProjection;
uniform vec4 uUvTransform;  // scale in xy, offset in zw
out vec3 vNormal;
out vec2 vUv;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    // The inverse transpose keeps normals upright under non-uniform scale.
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
}
)",
    R"(precision mediump float;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec3 uTowardLight;  // world space, unit length
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLit;  // 1 lit, 0 unlit
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 base = texture(uTexture, vUv) * uColor;
    vec3 normal = normalize(vNormal);
    float diffuse = max(dot(normal, uTowardLight), 0.0);
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
    fragColor = vec4(mix(base.rgb, lit, uLit), base.a);
}
)"};

// uMode values must match FlatMode; any value but 1 or 2 draws as Picture. A dot is solid to half
// its radius, then fades: distance 0.75 gives 0.5, and the corners clamp to 0.
const ShaderSource kFlatShader{
    "flat",
    R"(precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
    R"(precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uMode;  // FlatMode
layout(location = 0) out vec4 fragColor;
void main() {
    if (uMode == 1) {
        fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r);
    } else if (uMode == 2) {
        float fromCentre = length(vUv * 2.0 - 1.0);
        fragColor = vec4(vColor.rgb, vColor.a * clamp((1.0 - fromCentre) * 2.0, 0.0, 1.0));
    } else {
        fragColor = texture(uTexture, vUv) * vColor;
    }
}
)"};

}  // namespace lp::render
