// A fixed-function technique: transforms, material, one directional light and the
// texture stages, all from pass states.
float4 Diffuse = {1, 0.5, 0, 1};

technique FixedFunction < float4 ExpectedCentre = {255, 128, 0, 255}; >
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FVF = XYZ | Normal | Tex1;
        WorldTransform[0] = {1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1};
        ViewTransform = {1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1};
        ProjectionTransform = {1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1};
        Lighting = true;
        Ambient = 0;
        MaterialDiffuse = <Diffuse>;
        MaterialAmbient = {0, 0, 0, 0};
        MaterialSpecular = {0, 0, 0, 0};
        MaterialEmissive = {0, 0, 0, 0};
        MaterialPower = 1;
        LightEnable[0] = true;
        LightType[0] = Directional;
        LightDiffuse[0] = {1, 1, 1, 1};
        LightSpecular[0] = {0, 0, 0, 0};
        LightAmbient[0] = {0, 0, 0, 0};
        LightDirection[0] = {0, 0, 1};
        CullMode = None;
        ZEnable = false;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Diffuse;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
    }
}

technique Reflective
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        FVF = XYZ | Normal | Tex1;
        Lighting = false;
        TexCoordIndex[0] = CameraSpaceReflectionVector;
        TextureTransformFlags[0] = Count3;
        TexCoordIndex[1] = CameraSpacePosition;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Texture;
        ColorOp[1] = Disable;
    }
}
