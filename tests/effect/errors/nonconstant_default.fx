float a;
float b = a * 2;
