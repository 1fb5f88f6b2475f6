#version 330 core
// The vertex colour, times the texture sample when the geometry is textured.
in vec4 colour;
in vec2 texCoord;

uniform sampler2D textureMap;
uniform int useTexture;

out vec4 fragmentColour;

void main()
{
    fragmentColour = useTexture != 0 ? colour * texture(textureMap, texCoord) : colour;
}
