struct S { float4 x[4096]; };
S big[4096];
