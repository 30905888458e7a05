float4 vCol
float4 PS() : COLOR { return vCol; }
