#if !defined(LIGHTS)
#error LIGHTS must be defined
#endif
