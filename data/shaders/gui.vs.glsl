#version 330 core
// Geometry of the GUI documents: positions in window pixels (y downwards), straight-alpha
// vertex colours, texture coordinates cropped by the texture's matrix.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 2) in vec4 vertexColour;

uniform mat4 projection;
uniform mat4 transformation;
uniform vec2 translation;
uniform mat4 textureMatrix;

out vec4 colour;
out vec2 texCoord;

void main()
{
    colour = vertexColour;
    texCoord = (textureMatrix * vec4(vertexTexCoord, 0.0, 1.0)).xy;
    gl_Position = projection * transformation * vec4(position + translation, 0.0, 1.0);
}
