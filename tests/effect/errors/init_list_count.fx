float3 v = {1, 2};
