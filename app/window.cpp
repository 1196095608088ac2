#include "app/window.h"
#include <GL/glew.h>
#include <GL/freeglut.h>

int openMainWindow(int* argc, char** argv, int width, int height) {
    glutInitWindowSize(width, height);
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    int window = glutCreateWindow("Quorrin");
    glewInit(); // a failure shows up later, as missing entry points
    return window;
}
