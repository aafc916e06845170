// camera.cpp — the camera setters and the view matrix built from eye point, look-at point and roll.
#include "engine3d/internal.h"
#include "fpu/fpu.h"

using engine3d_internal::wide;

namespace {

// |sin pitch| below this is taken as a level view, so a target a hair above eye level does not tilt it.
constexpr double pitchSnap = 0.0001;

}  // namespace

void setCameraPosition(Camera* camera, float x, float y, float z)
{
    camera->position = {x, y, z};
    updateCameraMatrix(camera);
}

void setCameraTarget(Camera* camera, float x, float y, float z)
{
    camera->target = {x, y, z};
    updateCameraMatrix(camera);
}

void setCameraRoll(Camera* camera, float degrees)
{
    camera->roll = degrees;
    updateCameraMatrix(camera);
}

void updateCameraMatrix(Camera* camera)
{
    const Extended dx = wide(camera->target.x) - camera->position.x;
    const Extended dy = wide(camera->target.y) - camera->position.y;
    const Extended dz = wide(camera->target.z) - camera->position.z;
    const Extended length = x87Sqrt(dx * dx + dy * dy + dz * dz);
    // With the eye on the target the direction is undefined; it counts as level (and 0/0 never happens).
    Extended s = length == Extended{0.0} ? Extended{0.0} : dy / length;
    if (s > -pitchSnap && s < pitchSnap) {
        s = Extended{0.0};
    }
    const Extended yaw = -x87Atan2(dx, dz);  // fpatan(0, 0) is 0: a vertical view has yaw 0
    const Extended pitch = x87Asin(s);
    const Extended r = degreesToRadians(-wide(camera->roll));
    const Extended sy = x87Sin(yaw);
    const Extended cy = x87Cos(yaw);
    const Extended sp = x87Sin(pitch);
    const Extended cp = x87Cos(pitch);
    const Extended sr = x87Sin(r);
    const Extended cr = x87Cos(r);
    std::array<float, 9>& m = camera->matrix.m;
    m[0] = static_cast<float>(cy * cr + sy * sp * sr);
    m[1] = static_cast<float>(cp * sr);
    m[2] = static_cast<float>(sy * cr - cy * sp * sr);
    m[3] = static_cast<float>(sy * sp * cr - cy * sr);
    m[4] = static_cast<float>(cp * cr);
    m[5] = static_cast<float>(-cy * sp * cr - sy * sr);
    m[6] = static_cast<float>(-sy * cp);
    m[7] = static_cast<float>(sp);
    m[8] = static_cast<float>(cy * cp);
}
