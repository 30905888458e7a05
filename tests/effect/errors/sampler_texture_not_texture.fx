float4 notATexture;
sampler s = sampler_state { Texture = <notATexture>; };
