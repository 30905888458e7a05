float a; /* never closed
