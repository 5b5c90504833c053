/* The exported functions of libmendlib.so. Buffer functions take a pointer to the caller's
 * buffer pointer: height rows of width pixels, row 0 first; one grey byte per pixel when
 * channels is 1, else three bytes red, green, blue (any other channels value counts as 3).
 * Each call copies the pixels, runs one operator, prints its trace on standard output and
 * writes the result back over the caller's buffer. Nothing is returned: a call that fails
 * leaves the buffer (or the output file) as it was and prints one line on standard error naming
 * the call and the cause. The time a call takes grows linearly with its iteration count: every
 * iteration is a full pass over the image (a count near INT_MAX runs for days). */
#ifndef MENDLIB_H
#define MENDLIB_H

#define MENDLIB_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Semi-implicit AOS restoration of the single-precision factory's model 3 to 8 (step, sigma
 * and contrast as the model reads them); any other model, a parameter that is not finite as a
 * float, a negative step, a step, sigma or contrast so large that the quantities the model
 * derives from them (4 step, sigma^2 / 2, contrast^2) overflow a float, and a negative
 * contrast for model 6 do nothing. Colour is restored channel by channel. */
MENDLIB_EXPORT void doAOSDataRestoration(unsigned char** data, int width, int height,
                                         int channels, int model, int iterations, double step,
                                         double sigma, double contrast);
MENDLIB_EXPORT void doAOSRestoration(const char* inFile, const char* outFile, int model,
                                     int iterations, double step, double sigma, double contrast);
MENDLIB_EXPORT void doReadWrite(const char* inFile, const char* outFile);
MENDLIB_EXPORT void doFadeInOut(unsigned char** dataA, unsigned char** dataB, int width, int height,
                                int channels, unsigned char fade);
MENDLIB_EXPORT void doBinarization(unsigned char** data, int width, int height, int channels,
                                   unsigned char threshold);
MENDLIB_EXPORT void doDilate(unsigned char** data, int width, int height, int channels,
                             int iterations, int type);
MENDLIB_EXPORT void doErode(unsigned char** data, int width, int height, int channels,
                            int iterations, int type);
MENDLIB_EXPORT void doOpening(unsigned char** data, int width, int height, int channels,
                              int iterations, int type);
MENDLIB_EXPORT void doClosing(unsigned char** data, int width, int height, int channels,
                              int iterations, int type);
MENDLIB_EXPORT void doMorphologicalGradient(unsigned char** data, int width, int height,
                                            int channels, int iterations, int type);
MENDLIB_EXPORT void doMorphologicalContrast(unsigned char** data, int width, int height,
                                            int channels, int iterations, int type);

/* Not exported: grey top-hat of the line morphology (white != 0: closing, else opening),
 * band (low, high); writes width x height bytes of the one-channel result back. */
void doTopHat(unsigned char** data, int width, int height, int channels, int iterations, int type,
              int white, int low, int high);

#ifdef __cplusplus
}
#endif

#endif
