"""A bevelled card of any silhouette, drawn at 1x on the key colour."""

from PIL import Image

from raster import mix


def bevelled_card(inside, size, key, face_top, face_bottom, outline, light, shade):
    """Paints the pixels where inside(x, y) holds as a card: a one-pixel
    outline, inside it a light rim on the top and left edges and a shaded rim
    on the bottom and right, the face a vertical gradient. Every other pixel
    is exactly key. Returns an RGB image of the given size."""
    width, height = size

    def within(x, y):
        return 0 <= x < width and 0 <= y < height and inside(x, y)

    def depth(x, y):
        # Pixel rings counted from the silhouette edge: 0 is the outline.
        for ring in range(2):
            reach = ring + 1
            if not all(within(x + dx, y + dy) for dx, dy in
                       ((reach, 0), (-reach, 0), (0, reach), (0, -reach))):
                return ring
        return 2

    image = Image.new("RGB", size, key)
    pixels = image.load()
    for y in range(height):
        face = mix(face_top, face_bottom, y / (height - 1))
        for x in range(width):
            if not within(x, y):
                continue
            ring = depth(x, y)
            if ring == 0:
                pixels[x, y] = outline
            elif ring == 1:
                lit = not within(x - 2, y) or not within(x, y - 2)
                pixels[x, y] = light if lit else shade
            else:
                pixels[x, y] = face
    return image


def rounded_l_shape(size, cut, radius):
    """Membership test of an L-shaped card filling a square image of the given
    size except its top-left cut x cut quarter; convex corners are rounded with
    the given radius, the inner corner stays square."""
    # Centre of each rounded corner and the quadrant (signs of x and y from
    # the centre) in which the corner is cut round.
    corners = [
        (cut + radius, radius, -1, -1),                  # top-left, upper arm
        (size - 1 - radius, radius, 1, -1),              # top-right
        (size - 1 - radius, size - 1 - radius, 1, 1),    # bottom-right
        (radius, size - 1 - radius, -1, 1),              # bottom-left
        (radius, cut + radius, -1, -1),                  # top-left, lower arm
    ]

    def inside(x, y):
        if x < cut and y < cut:
            return False
        for cx, cy, sx, sy in corners:
            dx, dy = x - cx, y - cy
            in_quadrant = dx * sx > 0 and dy * sy > 0 and abs(dx) <= radius and abs(dy) <= radius
            if in_quadrant and dx * dx + dy * dy > radius * radius + radius:
                return False
        return True

    return inside
