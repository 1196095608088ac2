// Runs the GL tests on a real context: a hidden-from-nobody GLUT window, as the program makes.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        glutInitWindowSize(64, 64);
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
        glutCreateWindow("Quorrin tests");
        glewInit();
    }
    return RUN_ALL_TESTS();
}
